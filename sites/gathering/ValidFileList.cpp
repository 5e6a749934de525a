#include "sites/gathering/ValidFileList.h"

#include "crypto/trust/SignatureSet.h"
#include "formats/mime/GuardReceiverBase.h"
#include "formats/mime/MessageReceiver.h"
#include "sites/filelists/FileListSignaturePolicy.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/MastheadTypeSet.h"
#include "sites/filelists/ReadFileList.h"
#include "crypto/masthead/ReadMasthead.h"
#include "sites/filelists/STDFileList.h"

bool ValidFileList(const FileLocation& masthead, const FileLocation& fileList) {
    try {
        MastheadHeaderSet headers;
        GuardReceiverBase guard;
        MastheadHeaderSetMaker maker(guard);
        MastheadSignaturePolicy mastheadPolicy;
        SignatureSet keys;
        ReadMasthead(masthead, maker(headers, 2), MessageReceiver::ignore, keys,
                     mastheadPolicy(headers, cProductFamilySite | cActionSite));
        FileListSignaturePolicy policy(true, 0, false, false);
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
