/*
 * Repeats the virtual buffer read until the span is full or the reader finishes.
 */
#include "foundation/streams/DataReader.h"

void DataReader::operator>>(Data span) {
    Buffer cursor(span);
    while (!cursor.Exhausted() && Unfinished()) *this >> cursor;
    if (!cursor.Exhausted()) throw NoMoreData();
}
