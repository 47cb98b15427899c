#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace Velmora {

// A failure that carries a human-readable message. Services throw it (or a subclass) where an operation the user
// started fails; pages catch it and show the message.
class Error : public std::exception
{
public:
    explicit Error(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString& Message() const noexcept { return _message; }
    const char* what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

} // namespace Velmora
