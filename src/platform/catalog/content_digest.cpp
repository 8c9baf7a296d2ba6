/*
 * Computes a SHA-256 with one OpenSSL context that lives as long as the object: add() may be
 * called repeatedly, then hex() once, because finishing the digest ends the context's use until it
 * is initialised again.
 */
#include "platform/catalog/content_digest.h"

#include <openssl/evp.h>

ContentDigest::ContentDigest() : m_context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
}

ContentDigest::~ContentDigest()
{
    EVP_MD_CTX_free(m_context);
}

void ContentDigest::add(const QByteArray &bytes)
{
    EVP_DigestUpdate(m_context, bytes.constData(), size_t(bytes.size()));
}

QString ContentDigest::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}
