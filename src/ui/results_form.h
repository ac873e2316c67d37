#pragma once
// TRF, the results dialog at the end of a replace run: how many files were
// searched, how many were found and replaced, and the way to the log.
#include "window/replace_form.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace sorvane {

class ShellActions;

class TRF : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 289;
    static constexpr int kClientHeight = 188;
    static constexpr int kCountRightMargin = 18;

    explicit TRF(QWidget* parent = nullptr);

    // Writes both counts and ends them kCountRightMargin from the right edge.
    void SetCounts(std::uint64_t searched, std::uint64_t changed);
    // The first line: finished, finished with errors, or stopped.
    void SetOutcome(RunOutcome outcome);
    // The panel's picture for that outcome: "results_finished",
    // "results_errors" or "results_stopped", one of our own pictures.
    const QString& PictureName() const { return picture_; }
    void SetLogFile(const std::u16string& logFile) { logFile_ = logFile; }
    void SetShell(ShellActions& shell) { shell_ = &shell; }

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Label5;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label4;
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Button1Click();
    void Button3Click();
    void PaintImage();

    std::u16string logFile_;
    ShellActions* shell_;
    QString picture_ = QStringLiteral("results_finished");
};

}  // namespace sorvane
