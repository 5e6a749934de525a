/*
 * Feeds one stream to both digest slots; an unselected one gets the ignoring receiver instead.
 */
#include "crypto/signed/HashSet.h"

DataReceiver& HashSet::operator()(HashAlgorithmSet set) {
    m_set = set;
    DataReceiver& md5 = set & cHashMD5 ? m_md5(EVPInitializer::The().MD5()) : DataReceiver::ignore;
    DataReceiver& sha1 = set & cHashSHA1 ? m_sha1(EVPInitializer::The().SHA1()) : DataReceiver::ignore;
    return m_tee(md5, sha1);
}
