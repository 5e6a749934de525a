// The failures of the DNS message codec, one pair per element: a reader that
// finds malformed or too few bytes throws the class beginning with "Bad", a
// writer with too little space the class ending in "TooLong". Values.
#pragma once

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(BadDNSMessageHeader, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSMessageHeaderTooLong, DebuggableException);
// Also a label of 64 bytes or more given to a writer, an empty label in a
// dotted text, a name of more than 255 labels and a compression depth of 0.
ZIV_EXCEPTION_CLASS(BadDNSName, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSNameTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(BadDNSCompressedName, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSCompressedNameTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(BadDNSQuestion, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSQuestionTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(BadDNSRecord, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSRecordTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(BadDNSIP4AddressRecordData, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSIP4AddressRecordDataTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(BadDNSServiceRecordData, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSServiceRecordDataTooLong, DebuggableException);
ZIV_EXCEPTION_CLASS(BadDNSTavrelTTLRecordData, DebuggableException);
ZIV_EXCEPTION_CLASS(DNSTavrelTTLRecordDataTooLong, DebuggableException);
