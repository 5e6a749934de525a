"""Reads an archive index with the email package: the document's type and
headers on one line, then one line per part with its entry fields (a part
has no header of its own; its body is the block of fields)."""
import email
import sys

message = email.message_from_bytes(open(sys.argv[1], 'rb').read())
print(message.get_content_type(), message['Unique-ID'], message['Archive-Size'],
      message['SendAll'], message['FileSet-logs'])
for part in message.get_payload():
    assert not part.keys(), part.keys()
    fields = email.message_from_string(part.get_payload())
    print('|'.join(fields[k] for k in ('NAME', 'SIZE', 'TYPE', 'HASH', 'MODIFIED', 'URL')))
