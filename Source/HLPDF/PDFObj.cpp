#include "HLPDF/PDFObj.h"

#include "HLCore/HLObject.h"

PDFObj::PDFObj(int32_t kind, HLObject* body, bool adopt) : kind_(kind)
{
    if (HasSharedBody(kind) && body) {
        body_ = body;
        if (!adopt)
            body_->AddRef();
    }
}

PDFObj::PDFObj(const PDFObj& other) : kind_(other.kind_), value_(other.value_), body_(other.body_)
{
    if (body_)
        body_->AddRef();
}

PDFObj& PDFObj::operator=(const PDFObj& other)
{
    if (other.body_)
        other.body_->AddRef();
    ReleaseBody();
    kind_ = other.kind_;
    value_ = other.value_;
    body_ = other.body_;
    return *this;
}

PDFObj::~PDFObj()
{
    ReleaseBody();
}

bool PDFObj::HasSharedBody(int32_t kind)
{
    return kind == kPDFString || kind == kPDFDictionary || kind == kPDFArray || kind == kPDFStream;
}

void PDFObj::ReleaseBody()
{
    HLObject* body = body_;
    body_ = nullptr;
    if (body)
        body->Release();
}
