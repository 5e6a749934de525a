/*
 * Checks a stored file list against a masthead by collecting the masthead's keys, giving them to a
 * signature policy and reading the list under it. The list's parsed content is dropped; what
 * counts is that reading finished without an exception.
 */
#include "sites/gathering/ValidFileList.h"

#include "crypto/trust/signatures/SignatureSet.h"
#include "sites/filelists/FileListSignaturePolicy.h"
#include "sites/filelists/ReadFileList.h"
#include "crypto/masthead/ReadMastheadKeys.h"
#include "sites/filelists/STDFileList.h"

bool ValidFileList(const FileLocation& masthead, const FileLocation& fileList) {
    try {
        SignatureSet keys;
        ReadMastheadKeys(masthead, keys);
        FileListSignaturePolicy policy(true, 0, false, false);
        // The keys must be in the policy before the list is read, since the read verifies under
        // it.
        policy.SetKeys(keys);
        policy.IgnoreTimeErrors();
        STDFileList list(STDFileListMode::ClientFilesOnly);
        ReadSTDFileList(fileList, 0, list, policy);
        return true;
    } catch (const DebuggableException&) {
        // Any failure, of either file, means the list cannot be trusted.
        return false;
    }
}
