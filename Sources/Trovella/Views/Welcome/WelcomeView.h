#pragma once

#include "Item.h"
#include "Local.h"

#include <QDialog>

#include <optional>

class CaptureSettings;
class LibraryButton;
class LibraryStore;
class QVBoxLayout;
class StepDots;

// The onboarding sheet over the library window: four steps (introduction,
// clipboard sources, shortcuts, a practice snip) at a fixed size. Every
// choice on it goes straight into the settings through the controls it
// hosts. Its final button is the only way out: it marks onboarding done
// and clears the library's request for the sheet, which closes it.
class WelcomeView : public QDialog {
    Q_OBJECT
public:
    WelcomeView(LibraryStore &library, CaptureSettings &settings, qint64 step, qint64 lastStep = 3,
                QWidget *parent = nullptr);

    // The sheet the library window presents: window-modal over `parent`,
    // without a close button, centred on `parent` once that is placed.
    static QWidget *present(LibraryStore &library, CaptureSettings &settings, qint64 step, QWidget *parent);

    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 560;

    qint64 step() const { return step_; }
    qint64 lastStep() const { return lastStep_; }
    const std::optional<Item> &practiceSnip() const { return practiceSnip_; }
    bool showExclusions() const { return showExclusions_; }

    // "Excluded apps: password managers", and with some of the user's own
    // "… and <n> more".
    static QString exclusionSummary(qsizetype userExclusions);
    // The practice step's summary: the status line without "Saving ", its
    // first letter upper-cased, ending in a full stop.
    static QString summarySentence(const QString &statusLine);

    LibraryButton *backButton() const { return back_; }
    // "Continue", or the final "Skip for Now" / "Open Library".
    LibraryButton *trailingButton() const { return trailing_; }
    StepDots *dots() const { return dots_; }
    // What the current step shows.
    QWidget *stepContent() const { return content_; }

    void goBack();
    void goForward();
    // Marks onboarding done and closes the sheet.
    void finish();

protected:
    // Escape and the window manager's close leave the sheet up; a close the
    // app asks for (quitting, the end of the session) is accepted.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Follows the parent window as the window manager places and moves it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStep();
    void updateFooter();
    QWidget *introduction();
    QWidget *sources();
    QWidget *shortcuts();
    QWidget *practice();
    QWidget *practiceCard(QWidget *parent);
    void pickUpSnip();
    void centreOnParent();

    LibraryStore &library_;
    CaptureSettings &settings_;
    Local<qint64> step_;
    Local<std::optional<Item>> practiceSnip_;
    Local<bool> showExclusions_;
    qint64 lastStep_;
    // The last snip as it was on another step (or before the sheet): later
    // changes of its fields do not make it the practice snip.
    std::optional<QString> elsewhereSnip_;

    QVBoxLayout *body_ = nullptr;
    QWidget *content_ = nullptr;
    LibraryButton *back_ = nullptr;
    StepDots *dots_ = nullptr;
    LibraryButton *trailing_ = nullptr;
};
