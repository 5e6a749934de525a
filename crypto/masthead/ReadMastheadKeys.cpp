#include "crypto/masthead/ReadMastheadKeys.h"

#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/MastheadTypeSet.h"
#include "crypto/masthead/ReadMasthead.h"
#include "formats/mime/GuardReceiverBase.h"
#include "formats/mime/MessageReceiver.h"

namespace {

// The reference version every masthead reader binds its header set with.
constexpr unsigned long cMastheadReferenceVersion = 2;

// Sites that publish files of their own: product-family and action sites.
constexpr MastheadTypeSet cPublishingMastheadTypes = cProductFamilySite | cActionSite;

}  // namespace

void ReadMastheadKeys(const FileLocation& masthead, SignatureSet& keys) {
    MastheadHeaderSet headers;
    GuardReceiverBase guard;
    MastheadHeaderSetMaker maker(guard);
    MastheadSignaturePolicy policy;
    ReadMasthead(masthead, maker(headers, cMastheadReferenceVersion), MessageReceiver::ignore, keys,
                 policy(headers, cPublishingMastheadTypes));
}
