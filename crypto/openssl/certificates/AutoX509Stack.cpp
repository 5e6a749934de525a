#include "crypto/openssl/certificates/AutoX509Stack.h"

#include <openssl/err.h>

#include <vector>

#include "crypto/openssl/certificates/DERSetOf.h"
#include "crypto/openssl/OpenSSLError.h"
#include "foundation/containers/SizedAutoArray.h"

AutoX509Stack CreateX509Stack() {
    STACK_OF(X509)* stack = sk_X509_new_null();
    if (!stack) throw CreateX509StackFailed();
    return AutoX509Stack(stack);
}

AutoX509Stack DuplicateX509Stack(STACK_OF(X509) * source) {
    AutoX509Stack copy = CreateX509Stack();
    PushX509(copy, source);
    return copy;
}

void PushX509(AutoX509Stack& stack, X509* certificate) {
    if (sk_X509_push(stack, certificate) == 0) throw PushX509Failed();
    X509_up_ref(certificate);
}

void PushX509(AutoX509Stack& stack, STACK_OF(X509) * source) {
    if (!source) return;
    for (int i = 0; i < sk_X509_num(source); ++i) {
        X509* certificate = sk_X509_value(source, i);
        if (certificate) PushX509(stack, certificate);
    }
}

void UnshiftX509(AutoX509Stack& stack, X509* certificate) {
    if (sk_X509_unshift(stack, certificate) == 0) throw UnshiftX509Failed();
    X509_up_ref(certificate);
}

AutoX509 PopX509(AutoX509Stack& stack) {
    if (stack.Count() == 0) throw PopX509Failed();
    return AutoX509(sk_X509_pop(stack));
}

AutoX509 ShiftX509(AutoX509Stack& stack) {
    if (stack.Count() == 0) throw ShiftX509Failed();
    return AutoX509(sk_X509_shift(stack));
}

void ReplaceX509(AutoX509Stack& stack, int index, X509* certificate) {
    if (index < 0 || index >= stack.Count()) throw ReplaceX509Failed();
    X509* replaced = sk_X509_value(stack, index);
    if (!replaced) throw ReplaceX509Failed();
    if (!sk_X509_set(stack, index, certificate)) throw ReplaceX509Failed();
    X509_up_ref(certificate);
    X509_free(replaced);
}

AutoX509Stack Merge(STACK_OF(X509) * a, STACK_OF(X509) * b) {
    AutoX509Stack merged = DuplicateX509Stack(a);
    PushX509(merged, b);
    return merged;
}

void CollectUniqueCertificates(std::set<X509*, X509PointerComparator>& set, STACK_OF(X509) * stack) {
    if (!stack) return;
    for (int i = 0; i < sk_X509_num(stack); ++i) {
        X509* certificate = sk_X509_value(stack, i);
        if (certificate) set.insert(certificate);
    }
}

AutoX509Stack MergeDistinct(STACK_OF(X509) * a, STACK_OF(X509) * b) {
    std::set<X509*, X509PointerComparator> unique;
    CollectUniqueCertificates(unique, a);
    CollectUniqueCertificates(unique, b);
    AutoX509Stack merged = CreateX509Stack();
    for (X509* certificate : unique) PushX509(merged, certificate);
    return merged;
}

X509* FindCertificate(STACK_OF(X509) * stack, X509_NAME* issuer, ASN1_INTEGER* serial) {
    if (!stack || !issuer || !serial) throw FindCertificateFailed();
    X509* found = X509_find_by_issuer_and_serial(stack, issuer, serial);
    if (!found) throw FindCertificateFailed();
    return found;
}

X509* FindIssuerCertificate(STACK_OF(X509) * stack, X509* subject) {
    if (!stack || !subject) throw FindIssuerCertificateFailed();
    for (int i = 0; i < sk_X509_num(stack); ++i) {
        X509* candidate = sk_X509_value(stack, i);
        if (candidate && X509_check_issued(candidate, subject) == X509_V_OK) return candidate;
    }
    throw FindIssuerCertificateFailed();
}

bool AddOrReplaceCertificate(AutoX509Stack& stack, X509* certificate) {
    for (int i = 0; i < stack.Count(); ++i) {
        X509* held = stack.At(i);
        if (X509_cmp(held, certificate) == 0) return false;
        if (!IdenticalForCertificateLookup(held, certificate)) continue;
        // IdenticalForCertificateLookup has cached both certificates' extensions.
        if (X509_get0_subject_key_id(held) && !X509_get0_subject_key_id(certificate)) return false;
        ReplaceX509(stack, i, certificate);
        return true;
    }
    PushX509(stack, certificate);
    return true;
}

namespace {

// The DER of every certificate, kept alive for the set writer.
struct EncodedCertificates {
    std::vector<SizedAutoArray<unsigned char>> storage;
    std::vector<ConstData> elements;
};

EncodedCertificates Encode(STACK_OF(X509) * stack) {
    EncodedCertificates encoded;
    for (int i = 0; i < sk_X509_num(stack); ++i) {
        X509* certificate = sk_X509_value(stack, i);
        const unsigned long length = X509WrittenSizeBound(certificate);
        SizedAutoArray<unsigned char> bytes = CreateArray<unsigned char>(static_cast<uint32_t>(length));
        Buffer cursor(Data(bytes.Begin(), bytes.End()));
        WriteX509(cursor, certificate);
        encoded.elements.emplace_back(bytes.Begin(), cursor.UsedLength());
        encoded.storage.push_back(std::move(bytes));
    }
    return encoded;
}

}  // namespace

unsigned long X509StackWrittenSizeBound(STACK_OF(X509) * stack) {
    if (!stack) return 0;
    return DERSetOfWrittenSize(Encode(stack).elements);
}

void WriteX509Stack(Buffer& buffer, STACK_OF(X509) * stack) {
    if (!stack) return;
    WriteDERSetOf(buffer, Encode(stack).elements);
}

void ReadX509Stack(ConstBuffer& buffer, STACK_OF(X509) * stack) {
    const bool read = ReadDERSetOf(buffer.Unread(), [stack](ConstData element) -> uint32_t {
        const unsigned char* cursor = element.Start();
        X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(element.Length()));
        if (!certificate) return 0;
        if (sk_X509_push(stack, certificate) == 0) {
            X509_free(certificate);
            return 0;
        }
        return static_cast<uint32_t>(cursor - element.Start());
    });
    if (!read) throw ReadX509StackFailed();
}
