#pragma once

#include <QString>

#include <optional>

namespace tarvik {

class QvnDocument;
class TarvikAccount;
struct OrvaneAlarmMail;

/// Has the online service mail an alarm to the signed-in user. Nobody signed in, no credential
/// or a failure at the service: nothing happens and nobody is told, as the alarm itself goes
/// on. Main thread only; the sending runs on the thread pool.
void sendOrvaneAlarmMail(const OrvaneAlarmMail& mail, TarvikAccount& account);

/// The project an alarm mail names: the document's file name without its extension; none for
/// a document never saved.
std::optional<QString> alarmMailProject(const QvnDocument& document);

} // namespace tarvik
