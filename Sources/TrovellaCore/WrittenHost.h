#pragma once

#include <QString>

// The host of the address in `text` as it stands there: QUrl lowercases
// hosts, and some texts keep the case the user typed. `parsedHost` is the
// host QUrl found; it is returned when the text holds it in another form
// (an encoded or internationalised name).
QString writtenHost(const QString &text, const QString &parsedHost);
