#include "crypto/openssl/certificates/AutoX509_CRLStack.h"

#include <vector>

#include "crypto/openssl/certificates/DERSetOf.h"
#include "crypto/openssl/OpenSSLError.h"
#include "foundation/containers/SizedAutoArray.h"

AutoX509_CRLStack CreateX509_CRLStack() {
    STACK_OF(X509_CRL)* stack = sk_X509_CRL_new_null();
    if (!stack) throw CreateX509_CRLStackFailed();
    return AutoX509_CRLStack(stack);
}

AutoX509_CRLStack DuplicateX509_CRLStack(STACK_OF(X509_CRL) * source) {
    AutoX509_CRLStack copy = CreateX509_CRLStack();
    for (int i = 0; i < sk_X509_CRL_num(source); ++i) AddX509_CRL(copy, DuplicateX509_CRL(sk_X509_CRL_value(source, i)));
    return copy;
}

namespace {

// The DER of every list, kept alive for the set writer; false when one
// cannot be encoded.
struct EncodedCRLs {
    std::vector<SizedAutoArray<unsigned char>> storage;
    std::vector<ConstData> elements;
};

bool Encode(STACK_OF(X509_CRL) * stack, EncodedCRLs& encoded) {
    for (int i = 0; i < sk_X509_CRL_num(stack); ++i) {
        X509_CRL* crl = sk_X509_CRL_value(stack, i);
        const unsigned long length = X509_CRLWrittenSizeBound(crl);
        if (length == 0) return false;
        SizedAutoArray<unsigned char> bytes = CreateArray<unsigned char>(static_cast<uint32_t>(length));
        Buffer cursor(Data(bytes.Begin(), bytes.End()));
        WriteX509_CRL(cursor, crl);
        encoded.elements.emplace_back(bytes.Begin(), cursor.UsedLength());
        encoded.storage.push_back(std::move(bytes));
    }
    return true;
}

}  // namespace

unsigned long X509_CRLStackWrittenSizeBound(STACK_OF(X509_CRL) * stack) {
    if (!stack) return 0;
    EncodedCRLs encoded;
    if (!Encode(stack, encoded)) return 0;
    return DERSetOfWrittenSize(encoded.elements);
}

void WriteX509_CRLStack(Buffer& buffer, STACK_OF(X509_CRL) * stack) {
    EncodedCRLs encoded;
    if (!stack || !Encode(stack, encoded)) throw WriteX509_CRLStackFailed();
    WriteDERSetOf(buffer, encoded.elements);
}

void ReadX509_CRLStack(ConstBuffer& buffer, STACK_OF(X509_CRL) * stack) {
    const bool read = ReadDERSetOf(buffer.Unread(), [stack](ConstData element) -> uint32_t {
        const unsigned char* cursor = element.Start();
        X509_CRL* crl = d2i_X509_CRL(nullptr, &cursor, static_cast<long>(element.Length()));
        if (!crl) return 0;
        if (sk_X509_CRL_push(stack, crl) == 0) {
            X509_CRL_free(crl);
            return 0;
        }
        return static_cast<uint32_t>(cursor - element.Start());
    });
    if (!read) throw ReadX509_CRLStackFailed();
}

void AddX509_CRL(AutoX509_CRLStack& stack, AutoX509_CRL crl) {
    if (sk_X509_CRL_push(stack, crl) == 0) throw AddX509_CRLFailed();
    crl.Release();
}

AutoX509_CRL RemoveX509_CRL(AutoX509_CRLStack& stack, X509_CRL* crl) {
    for (int i = 0; i < stack.Count(); ++i) {
        if (stack.At(i) == crl) return AutoX509_CRL(sk_X509_CRL_delete(stack, i));
    }
    throw RemoveX509_CRLFailed();
}
