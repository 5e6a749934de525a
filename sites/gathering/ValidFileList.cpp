#include "sites/gathering/ValidFileList.h"

#include "crypto/trust/SignatureSet.h"
#include "evaluation/GuardReceiverBase.h"
#include "formats/mime/MessageReceiver.h"
#include "sites/FileListSignaturePolicy.h"
#include "sites/MastheadHeaderSet.h"
#include "sites/MastheadHeaderSetMaker.h"
#include "sites/MastheadSignaturePolicy.h"
#include "sites/MastheadTypeSet.h"
#include "sites/ReadFileList.h"
#include "sites/ReadMasthead.h"
#include "sites/STDFileList.h"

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
    } catch (...) {
        // Any failure, of either file, means the list cannot be trusted.
        return false;
    }
}
