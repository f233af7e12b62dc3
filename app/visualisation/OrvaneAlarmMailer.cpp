/*
 * Sends alarm mails through the user's account and derives the project name they carry.
 */
#include "visualisation/OrvaneAlarmMailer.h"

#include "account/TarvikAccount.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneAlarmMail.h"

#include <QFileInfo>

namespace tarvik {

void sendOrvaneAlarmMail(const OrvaneAlarmMail& mail, TarvikAccount& account) {
    if (!account.signedIn()) {
        return;
    }
    // The mail is copied because the request outlives this call. The empty handler drops success
    // and failure alike.
    account.authorised<Done>(
        [mail](const TarvikIDClient& client, const TarvikIDCredential& credential,
               std::stop_token stop) {
            client.sendOrvaneAlarmMail(mail, TarvikIDClient::Bearer{credential}, stop);
            return Done{};
        },
        [](Outcome<Done>) {});
}

std::optional<QString> alarmMailProject(const QvnDocument& document) {
    if (!document.filePath()) {
        return std::nullopt;
    }
    // Only the last suffix goes: "hall.v2.qvn" gives "hall.v2".
    return QFileInfo(*document.filePath()).completeBaseName();
}

} // namespace tarvik
