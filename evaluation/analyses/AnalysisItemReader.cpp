#include "evaluation/analyses/AnalysisItemReader.h"

#include "evaluation/content/MessageFile.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "runtime/files/FileReadingLoop.h"

void AnalysisItemReader::Read(const MessageLocation& item, MessagePartReceiver& receiver) {
    MessageFile& file = item.File();
    OpenFileScope open(file);
    MessagePartMaker parts(receiver);
    MessageMaker message(parts);
    LineMaker lines(message);
    byte buffer[cChunk];
    const Range<unsigned long>& range = item.GetRange();
    lines.Start(0);
    for (FileReadingLoop loop(Data(buffer, cChunk), file.ReadingPath(), range.begin, range.end); loop.Unfinished();
         ++loop)
        lines.Receive(loop.Chunk());
    lines.ReceiveEnd();
}
