#include "export/ExchangeName.h"

namespace exportfiles {

std::optional<ExchangeParts> exchangeParts(const QString& loadedName)
{
    ExchangeParts out;
    QString name = loadedName;
    if (name.size() < 3)
        return std::nullopt;
    if (!(name[2] >= u'0' && name[2] <= u'9')) {
        out.prefix = name.left(1);
        name = name.mid(1);
    }
    if (name.size() < 2)
        return std::nullopt;
    // Names come from systems that ignore letter case.
    const QChar type = name[1].toUpper();
    const int codeLength = type == u'T' ? 2 : type == u'M' ? 6 : type == u'S' ? 5 : -1;
    if (codeLength < 0)
        return std::nullopt;
    const int receiverStart = 2 + codeLength;
    const int underscore = name.indexOf(u'_', receiverStart);
    if (name.size() < receiverStart || underscore < 0)
        return std::nullopt;
    out.type = name.left(1);
    out.sender = name.mid(1, 1 + codeLength);
    out.receiver = name.mid(receiverStart, underscore - receiverStart);
    out.tail = name.mid(underscore);
    return out;
}

std::optional<QString> exchangeSenderReceiver(const QString& loadedName)
{
    const auto p = exchangeParts(loadedName);
    if (!p)
        return std::nullopt;
    return p->prefix + p->type + p->receiver + p->sender + p->tail;
}

std::optional<QString> fundCounterpart(const QString& loadedName, const QString& fund)
{
    const auto p = exchangeParts(loadedName);
    if (!p)
        return std::nullopt;
    const QString sender = p->sender.toUpper(), receiver = p->receiver.toUpper();
    const QString other = sender == fund ? receiver : sender;
    if (other.isEmpty() || other == fund)
        return std::nullopt;
    return other;
}

} // namespace exportfiles
