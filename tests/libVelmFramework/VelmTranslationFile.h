// Writes a minimal compiled translation file (Qt's .qm form) holding one message, so that the
// framework's translators can be tested without Qt's translation tools.
#pragma once
#include <QByteArray>
#include <QString>

inline QByteArray velmTranslationFile(const QByteArray& context, const QByteArray& source, const QString& translation)
{
    auto be32 = [](QByteArray& out, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(static_cast<char>((value >> shift) & 0xFF));
    };
    // The hash Qt's translator files index their messages by.
    quint32 hash = 0;
    for (const char c : source) {
        hash = (hash << 4) + static_cast<unsigned char>(c);
        const quint32 high = hash & 0xF0000000u;
        if (high)
            hash ^= high >> 24;
        hash &= ~high;
    }
    if (!hash)
        hash = 1;

    QByteArray message;
    message.append('\x03');  // translation, UTF-16 big-endian
    be32(message, static_cast<quint32>(translation.size() * 2));
    for (const QChar c : translation) {
        message.append(static_cast<char>(c.unicode() >> 8));
        message.append(static_cast<char>(c.unicode() & 0xFF));
    }
    message.append('\x06');  // source text
    be32(message, static_cast<quint32>(source.size()));
    message.append(source);
    message.append('\x07');  // context
    be32(message, static_cast<quint32>(context.size()));
    message.append(context);
    message.append('\x01');  // end

    QByteArray file = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    file.append('\x42');  // hash table: one hash and its message offset
    be32(file, 8);
    be32(file, hash);
    be32(file, 0);
    file.append('\x69');  // messages
    be32(file, static_cast<quint32>(message.size()));
    file.append(message);
    return file;
}
