#pragma once

#include "Item.h"
#include "IconSet.h"

#include <QString>

class QMimeData;

// Values every view derives from an Item; computed on demand, never stored.
namespace ItemDisplay {

// cornersOut for snips, image for other images, textAlignLeft, link.
TrovellaIcon icon(const Item &item);
// Link items whose text parses as a URL with a host: the host as written in
// the text, without a leading "www." (case-sensitive); otherwise the text.
QString host(const Item &item);
// The title, or "Untitled" when it is only white space.
QString displayTitle(const Item &item);
// "Just now" below 60 seconds from createdAt to `date` (also when negative),
// else a relative age measured against `date`, such as "5 minutes ago".
QString age(const Item &item, double date);
// What a drag out of the app carries: the asset file of an image (nothing
// when it is gone), the text of a text, the URL (and its text) of a link.
// The caller owns the result.
QMimeData *dragData(const Item &item);

} // namespace ItemDisplay
