#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

// SHA-256 of content fed in pieces, through OpenSSL's libcrypto: with the
// processor's SHA instructions it keeps up with a disk, which Qt's own
// implementation of the hash does not.
class ContentDigest {
public:
    ContentDigest();
    ~ContentDigest();
    ContentDigest(const ContentDigest &) = delete;
    ContentDigest &operator=(const ContentDigest &) = delete;

    void add(const QByteArray &bytes);
    // The digest in lower-case hexadecimal; ends the feeding.
    QString hex();

private:
    evp_md_ctx_st *m_context;
};
