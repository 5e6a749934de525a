#include "crypto/openssl/certificates/AutoX509ReferenceStack.h"

#include "crypto/openssl/OpenSSLError.h"

AutoX509ReferenceStack CreateX509ReferenceStack() {
    STACK_OF(X509)* stack = sk_X509_new_null();
    if (!stack) throw CreateX509ReferenceStackFailed();
    return AutoX509ReferenceStack(stack);
}
