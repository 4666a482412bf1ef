#pragma once

#include "base/messages.h"

class QWidget;

// The real message boxes, parented to the active window.
class BoxMessages final : public Messages
{
public:
    void showError(const QString& message) override;
    void showInfo(const QString& message) override;
    void showDone(const QString& message) override;
    Answer askYesNo(const QString& prompt, bool defaultYes) override;
    QString inputBox(const QString& prompt, const QString& title) override;
};
