/*
 * Gives each of the program's object identifiers an accessor that returns its OpenSSL NID. The
 * accessors pass their numbers as template arguments; the helper builds the dotted text below the
 * common arc, registers it and keeps the NID in a static for later calls. Sub-identifiers go
 * through a step that registers their parent first. The statics are written without a lock.
 */
#include "crypto/trust/roles/OwnObjectIdentifiers.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cstdio>

namespace {

// One identifier below the arc; its NID is kept once registered.
template <int Component, int SubComponent = -1>
int MakeNIDOnArc(const char* shortName, const char* longName) {
    // Each pair of template arguments has its own static, so two accessors must not share a pair.
    // If registration throws, it stays NID_undef and the next call tries again.
    static int nid = NID_undef;
    if (nid != NID_undef) return nid;
    char dotted[64];
    // A value of -1 means the part is absent: <6, 1> gives the arc followed by ".6.1", <4> gives
    // ".4", and <-1> gives the bare arc.
    if (SubComponent >= 0) {
        std::snprintf(dotted, sizeof dotted, "%s.%d.%d", cRightTavrelArc, Component, SubComponent);
    } else if (Component >= 0) {
        std::snprintf(dotted, sizeof dotted, "%s.%d", cRightTavrelArc, Component);
    } else {
        std::snprintf(dotted, sizeof dotted, "%s", cRightTavrelArc);
    }
    nid = AddObjectToOpenSSLTables(dotted, shortName, longName);
    return nid;
}

template <int Component>
int MakeNIDOnRightTavrelArc(const char* shortName, const char* longName) {
    return MakeNIDOnArc<Component>(shortName, longName);
}

// The parent identifier is registered before the child.
template <int Component, int SubComponent>
int MakeSubNIDOnTavrelArc(int (*parent)(), const char* shortName, const char* longName) {
    // Called only for its registration; if that throws, the child is not registered.
    parent();
    return MakeNIDOnArc<Component, SubComponent>(shortName, longName);
}

}  // namespace

int AddObjectToOpenSSLTables(const char* dotted, const char* shortName, const char* longName) {
    // The lookup comes first so that an identifier already in the table is reused and not created
    // twice; the names passed in are then ignored.
    const int known = OBJ_txt2nid(dotted);
    if (known != NID_undef) return known;
    const int nid = OBJ_create(dotted, shortName, longName);
    if (nid == NID_undef) {
        ERR_clear_error();
        throw AddObjectToOpenSSLTablesFailed();
    }
    return nid;
}

int RightTavrelNID() { return MakeNIDOnArc<-1>("tavrel", "Tavrel"); }

int ZIVIndirectRevocationNID() {
    return MakeNIDOnRightTavrelArc<4>("ziv indirect revocation list", "ZIV Indirect Revocation List");
}

int ZIVActionAuthorizationNID() { return MakeNIDOnRightTavrelArc<5>("ziv action authorized", "ZIV Action Authorized"); }

int ZIVRoleNID() { return MakeNIDOnRightTavrelArc<6>("ziv role", "ZIV Role"); }

int ZIVRoleCustomSiteOwnerNID() {
    return MakeSubNIDOnTavrelArc<6, 1>(&ZIVRoleNID, "ziv custom site owner", "ZIV Custom Site Owner");
}

int ZIVRoleCustomSiteUserNID() {
    return MakeSubNIDOnTavrelArc<6, 2>(&ZIVRoleNID, "ziv custom site user", "ZIV Custom Site User");
}

int TavrelSupportingCertificatesNID() {
    return MakeNIDOnRightTavrelArc<7>("ziv crl supporting certificates", "ZIV CRL Supporting Certificates");
}

int ZIVIntendedSiteNID() { return MakeNIDOnRightTavrelArc<9>("ziv intended site", "ZIV Intended Site"); }
