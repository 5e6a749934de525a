// ReadUnverifiedSignedContent: streams a multipart/signed file and reads its
// signed part as a MIME message into the caller's receiver; the signature
// parts are dropped unparsed and nothing is verified. For the one reader
// that must run before OpenSSL is set up: start-up reads whether the
// action-site masthead asks for FIPS mode with it, and the site verifies the
// masthead later when it loads it. Never use it to trust content. Any thread
// with its own receiver.
#pragma once

#include "foundation/strings/FileLocation.h"
#include "formats/mime/MessageReceiver.h"

// Throws NotASignedMessage when the file is not multipart/signed,
// MultipartBoundaryTooLong, the file errors and the receiver's errors as
// they are.
void ReadUnverifiedSignedContent(const FileLocation& file, MessageReceiver& content);
