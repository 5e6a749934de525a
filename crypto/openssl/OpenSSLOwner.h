// The pattern of the OpenSSL owner classes (AutoEVP_PKEY, AutoPKCS7,
// AutoASN1OctetString, ...): an owner holds one OpenSSL object, or nothing,
// and frees it with the object's free function when it goes away. Owners
// move: the source of a move is left empty, and assigning frees what the
// target held before. An owner is used by one thread at a time.
//
//   class AutoPKCS7 : public OpenSSLOwner<PKCS7, &PKCS7_free> { ... };
#pragma once

template <typename T, void (*Free)(T*)>
class OpenSSLOwner {
public:
    OpenSSLOwner() : m_object(nullptr) {}
    explicit OpenSSLOwner(T* object) : m_object(object) {}
    OpenSSLOwner(OpenSSLOwner&& other) noexcept : m_object(other.Release()) {}
    OpenSSLOwner& operator=(OpenSSLOwner&& other) noexcept {
        if (this == &other) return *this;
        Dispose(m_object);
        m_object = other.Release();
        return *this;
    }
    OpenSSLOwner(const OpenSSLOwner&) = delete;
    OpenSSLOwner& operator=(const OpenSSLOwner&) = delete;
    ~OpenSSLOwner() { Dispose(m_object); }

    operator T*() const { return m_object; }  // NOLINT: for OpenSSL calls
    T* Get() const { return m_object; }
    bool IsEmpty() const { return m_object == nullptr; }
    // Gives the object up without freeing it.
    T* Release() {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

    // Frees the object; nothing for null.
    static void Dispose(T* object) {
        if (object) Free(object);
    }

private:
    T* m_object;
};
