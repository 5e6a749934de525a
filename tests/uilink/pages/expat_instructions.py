"""Prints every processing instruction of an XML file as expat reports it:
the target, byte 1, the data, byte 2 (the XML declaration is not one)."""
import sys
import xml.parsers.expat


def main():
    parser = xml.parsers.expat.ParserCreate()

    def instruction(target, data):
        sys.stdout.write(target + "\x01" + data + "\x02")

    parser.ProcessingInstructionHandler = instruction
    with open(sys.argv[1], "rb") as page:
        parser.Parse(page.read(), True)


if __name__ == "__main__":
    main()
