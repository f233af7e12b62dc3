/*
 * Checks what the LOGO! monitor view shows while the controller is stopped, connected or failing,
 * and how its window opens and closes. The fixture puts a view on a controller that can reach a
 * LOGO! server on this computer. Input goes in through simulated keys and clicks or through the
 * controller, and results are read from the widgets, from the controller or from a painted
 * picture. Where the connection matters, a test waits with eventually before it reads them.
 */
#include "connection/LogoWindow.h"

#include "ConnectionTestSupport.h"
#include "comm/LogoTestServer.h"
#include "connection/LogoAreaGrid.h"
#include "connection/LogoMonitorController.h"
#include "connection/LogoMonitorView.h"
#include "window/SingleWindows.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;
using Look = LogoAreaGrid::Look;

class LogoWindowTest : public ::testing::Test {
protected:
    // Looks at the cells of the first areas only. Both the look and the text of a cell must say
    // that there is no data; one cell that differs makes the result false.
    bool allWithoutData() const {
        for (const std::string& prefix : LogoMonitorView::firstAreas()) {
            const LogoAreaGrid* grid = view.grid(prefix);
            for (int i = 0; i < grid->area().count; ++i) {
                if (grid->look(i) != Look::noData || grid->valueText(i) != QStringLiteral("–")) {
                    return false;
                }
            }
        }
        return true;
    }

    connection_test::TemporarySettings settings;
    connection_test::RecordingFactory factory;
    LogoMonitorController controller{settings.store, factory.factory()};
    // Declared after the controller it shows, so it is destroyed before it.
    LogoMonitorView view{controller};
    LogoTestServer server{0, {0x0102}, 240};
};

TEST_F(LogoWindowTest, DisconnectedShowsNoData) {
    EXPECT_EQ(view.symbolColour(), QColor(142, 142, 147));
    EXPECT_EQ(view.connectButton()->text(), QStringLiteral("Připojit"));
    EXPECT_TRUE(view.hostField()->isEnabled());
    EXPECT_EQ(view.hostField()->placeholderText(), QStringLiteral("192.168.0.3"));
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Odpojeno"));
    EXPECT_TRUE(allWithoutData());
}

TEST_F(LogoWindowTest, ConnectedShowsTheLogosInputs) {
    server.setBit(1024, 0, true);
    server.setWord(1032, 734);
    controller.setPort(server.port());
    // Simulated keys add to the text already in the field, so it is emptied first.
    view.hostField()->clear();
    QTest::keyClicks(view.hostField(), QStringLiteral("127.0.0.1"));
    // Checked before Return is pressed: storing the address does not depend on connecting.
    EXPECT_EQ(settings.store.stringValue("LogoHost"), "127.0.0.1") << "stored as typed";
    QTest::keyClick(view.hostField(), Qt::Key_Return);
    EXPECT_TRUE(controller.running());
    // Waits for the first tile and not just for the connection, so that values have arrived before
    // the other cells are checked.
    ASSERT_TRUE(eventually([&] { return view.grid("I")->look(0) == Look::on; }));
    EXPECT_EQ(view.grid("I")->look(1), Look::off);
    EXPECT_EQ(view.grid("AI")->valueText(0), QStringLiteral("734"));
    EXPECT_EQ(view.symbolColour(), QColor(52, 168, 83));
    EXPECT_EQ(view.connectButton()->text(), QStringLiteral("Odpojit"));
    EXPECT_FALSE(view.hostField()->isEnabled());
    EXPECT_TRUE(view.statusLabel()->text().startsWith(QStringLiteral("Připojeno k 127.0.0.1")));

    // The tile I1 is drawn green with white text, I2 in a light grey.
    const LogoAreaGrid& inputs = *view.grid("I");
    // The picture, the painting and the cell rectangles must use the same width, here 400. With
    // another one the sampled points would miss their tiles.
    QImage picture(400, inputs.heightForWidth(400), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    inputs.paintCells(painter, 400);
    painter.end();
    // Takes the colour 4 pixels inside the corner, within the tile and away from its edge.
    const QColor on = picture.pixelColor(inputs.cellRect(0, 400).topLeft() + QPoint(4, 4));
    const QColor off = picture.pixelColor(inputs.cellRect(1, 400).topLeft() + QPoint(4, 4));
    // Compares the colour channels with each other instead of exact values: the tile that is on
    // has at least 61 more green than red, while the one that is off has nearly equal red and
    // green and is light.
    EXPECT_GT(on.green(), on.red() + 60);
    EXPECT_LT(off.red() - off.green(), 5);
    EXPECT_GT(off.lightness(), 200);

    // Return works the default button: now it disconnects.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(controller.running());
    EXPECT_TRUE(allWithoutData()) << "the values stay in the state, but are not shown";
}

TEST_F(LogoWindowTest, ConnectionErrorIsRedOnlyWhileRunning) {
    controller.setHost(QStringLiteral("127.0.0.1"));
    server.stop();
    controller.setPort(server.port());
    view.connectButton()->click();
    ASSERT_TRUE(eventually([&] { return controller.state().error.has_value(); }));
    EXPECT_EQ(view.statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(view.statusLabel()->text(), controller.statusText());
    EXPECT_EQ(view.connectButton()->text(), QStringLiteral("Odpojit")) << "it keeps trying";
    view.connectButton()->click();
    // Stopping takes away the error text and its red colour together.
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Odpojeno"));
    EXPECT_NE(view.statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(LogoWindowTest, TheWholeListOfFailedTsapsCanBeRead) {
    // A device that answers every connection request with a refusal, as one at a wrong
    // address can.
    QTcpServer refusing;
    // Without a port argument the system picks a free one, which serverPort() gives below.
    ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost));
    QObject::connect(&refusing, &QTcpServer::newConnection, [&refusing] {
        // The socket is a child of the server and is deleted with it at the end of the test.
        QTcpSocket* socket = refusing.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // The answer is the same whatever was received. fromHex skips the blank in the text.
            socket->write(QByteArray::fromHex("0300000b068000000001 00"));
        });
    });
    controller.setHost(QStringLiteral("127.0.0.1"));
    controller.setPort(refusing.serverPort());
    // The label gets its real size only when the view is shown and its events have been processed;
    // the height comparison below needs that size.
    view.show();
    view.connectButton()->click();
    ASSERT_TRUE(eventually([&] { return controller.state().error.has_value(); }));
    QApplication::processEvents();
    QLabel* status = view.statusLabel();
    ASSERT_TRUE(status->text().contains(QStringLiteral("\nŽádná kombinace TSAP neprošla:\n")))
        << status->text().toStdString();
    // Two of the line breaks belong to the heading checked above, so at least one more must come
    // from the rest of the text.
    EXPECT_GE(status->text().count(QLatin1Char('\n')), 3) << "one line per combination";
    // Every line is drawn, in the window or below it in a scrolled place.
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    view.connectButton()->click();
}

TEST_F(LogoWindowTest, SectionsFollowTheMapAndNameEveryCell) {
    LogoMap map = LogoMap::logo8();
    std::erase_if(map.areas, [](const LogoArea& area) { return area.prefix == "AQ"; });
    LogoMonitorView without(controller, map);
    // An area missing from the map has no grid, and grid() then returns null.
    EXPECT_EQ(without.grid("AQ"), nullptr);
    for (const char* prefix : {"I", "Q", "AI", "M", "AM", "NAQ"}) {
        EXPECT_NE(without.grid(prefix), nullptr) << prefix;
    }

    const LogoAreaGrid& flags = *view.grid("M");
    // Cells count from 0 and names from 1, so index 11 is M12. As 11 = 1 × 8 + 3, the flag is bit
    // 3 of the second byte of the area, which begins at V1104.
    EXPECT_EQ(flags.toolTipText(11), QStringLiteral("M12 = V1105.3"));
    EXPECT_EQ(view.grid("AI")->toolTipText(0), QStringLiteral("AI1 = VW1032"));
    EXPECT_EQ(view.grid("NQ")->toolTipText(0), QStringLiteral("NQ1 = V1390.0"));
    view.resize(900, 700);
    view.show();
    QApplication::processEvents();
    // cellAt takes no width, so the rectangle is computed for the width the grid has after the
    // layout.
    const QPoint twelfth = flags.cellRect(11, flags.width()).center();
    EXPECT_EQ(flags.cellAt(twelfth), 11);
    EXPECT_EQ(flags.cellAt(flags.cellRect(0, flags.width()).bottomRight() + QPoint(3, 3)),
              std::nullopt)
        << "between the tiles";
}

TEST_F(LogoWindowTest, DisclosureOpensTheRarerAreasAndStartsClosedInANewWindow) {
    EXPECT_FALSE(view.disclosure()->isChecked());
    EXPECT_TRUE(view.moreSection()->isHidden());
    view.disclosure()->click();
    EXPECT_FALSE(view.moreSection()->isHidden());
    for (const std::string& prefix : LogoMonitorView::moreAreas()) {
        // Asks whether the grid would be visible if the section were, because the view itself is
        // not shown here.
        EXPECT_TRUE(view.grid(prefix)->isVisibleTo(view.moreSection())) << prefix;
    }

    SingleWindows windows;
    // The pointer becomes null when the window is deleted, which is checked after closing it.
    QPointer<QWidget> first = windows.show(SingleWindows::logo8);
    auto* logo = qobject_cast<LogoWindow*>(first.data());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->windowTitle(), QStringLiteral("LOGO! 8"));
    EXPECT_GE(logo->minimumSizeHint().width(), 760);
    logo->view().disclosure()->click();
    logo->close();
    // Closing only posts the deletion, and no event loop runs here to carry it out, so the event
    // is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    auto* second = qobject_cast<LogoWindow*>(windows.show(SingleWindows::logo8));
    ASSERT_NE(second, nullptr);
    // The first window was closed with the section open, so a closed section here means that its
    // state is not carried over.
    EXPECT_FALSE(second->view().disclosure()->isChecked());
}

} // namespace
} // namespace tarvik
