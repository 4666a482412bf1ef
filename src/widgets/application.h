#pragma once

#include <QApplication>

// The program's application object: a database failure anywhere in an event handler ends the
// program with the error's text in the error box and a non-zero exit status; a damaged file shows
// its message and the program goes on without writing.
class Application : public QApplication
{
    Q_OBJECT
public:
    // Names the program as the window system and the settings know it.
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text in the error box and ends the program with a failure status.
[[noreturn]] void EndWithError(const QString& message);
