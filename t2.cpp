/*
 * Shows a window whose title mixes Latin and Thai text, then prints the title Qt holds next to the
 * _NET_WM_NAME that xprop reads for the same window id.
 */
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QProcess>
#include <cstdio>
int main(int c, char**v){ QApplication a(c,v); QApplication::setApplicationDisplayName("Brimvale");
 QWidget w; w.setWindowTitle(QString::fromUtf8("X (ร้าน)")); w.show(); a.processEvents();
 QProcess p; p.start("xprop", {"-id", QString::number(w.winId()), "_NET_WM_NAME"}); p.waitForFinished();
 std::printf("[%s] %s\n", qPrintable(w.windowHandle()->title()), p.readAll().constData()); }
