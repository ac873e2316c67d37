#pragma once
// TFeedbackForm, the feedback window: a rating, a message, an optional reply
// address and "Send". What Send does lives in the logic (SendFeedback); this
// window is its FeedbackWindow.
#include "online/feedback.h"

#include <QDialog>
#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sorvane {

// One of the two rating panels: a picture and a caption, chosen or not.
class ChoicePanel : public QFrame {
    Q_OBJECT
public:
    ChoicePanel(const char* name, const QString& caption, const char* picture, QWidget* parent);
    void SetChosen(bool chosen);
    bool Chosen() const { return chosen_; }

    QLabel* Picture = nullptr;
    QLabel* Caption = nullptr;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool chosen_ = false;
    bool applyingLooks_ = false;
};

class TFeedbackForm : public QDialog, public FeedbackWindow {
    Q_OBJECT
public:
    // The window is titled with the identity's product name.
    TFeedbackForm(const AppIdentity& identity, FeedbackService service, QWidget* parent = nullptr);

    void Image1Click();
    void Image2Click();
    void BitBtn1Click();

    // FeedbackWindow
    std::u16string MessageText() const override;
    std::u16string ReplyAddressText() const override;
    FeedbackChoice Choice() const override;
    void FocusMessage() override;
    void FocusReplyAddress() override;
    void Beep() override;
    void RunBusy(const std::function<void()>& work) override;
    void ShowInformation(const std::u16string& text, const std::u16string& caption) override;
    void ShowError(const std::u16string& text, const std::u16string& caption) override;
    void CloseWindow() override;

    ChoicePanel* Panel4;
    ChoicePanel* Panel5;
    QLabel* Label1;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
    QLabel* Label3;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();

    FeedbackService service_;
    bool busy_ = false;
};

}  // namespace sorvane
