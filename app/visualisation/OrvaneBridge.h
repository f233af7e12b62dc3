#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tarvik {

/// The one object a visualisation page sees of the application, "orvane" on the page's web
/// channel: everything the page says comes through post(), and goes on as untrusted text.
class OrvaneBridge : public QObject {
    Q_OBJECT

public:
    explicit OrvaneBridge(std::function<void(const QString&)> receive, QObject* parent = nullptr);

public slots:
    void post(const QString& message);

private:
    std::function<void(const QString&)> m_receive;
};

} // namespace tarvik
