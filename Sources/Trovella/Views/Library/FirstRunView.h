#pragma once

#include "PaletteBackground.h"

class CaptureSettings;
class LibraryButton;
class LibraryStore;
class QBoxLayout;

// The library's first-run view: the capture stack, a title, how to capture
// and the two save buttons, in a row when it fits, else stacked.
class FirstRunView : public PaletteBackground {
public:
    FirstRunView(LibraryStore &library, CaptureSettings &settings, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *buttons_;
    LibraryButton *import_;
    LibraryButton *save_;
};
