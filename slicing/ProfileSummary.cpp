/*
 * Fills three labels from the active slicer profile, showing layer height, raft and support as
 * bold rich text.
 */
#include "ProfileSummary.h"

#include "JsonRead.h"
#include "SlicerProfile.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

QString onOff(bool on)
{
    // Both words are bold, to match the bold values on the other summary labels.
    return on ? QCoreApplication::translate("ProfileSummary", "<B>On</B>")
              : QCoreApplication::translate("ProfileSummary", "<B>Off</B>");
}

} // namespace

void showProfileSummary(QLabel* resolution, QLabel* raft, QLabel* support)
{
    const rapidjson::Value& profile = activeSlicerProfile();
    // jsonNumber reads the layerHeight member of the profile.
    resolution->setText(QCoreApplication::translate("ProfileSummary", "Resolution: <B>%1mm</B>")
                            .arg(jsonNumber(profile, {"layerHeight"})));
    raft->setText(QCoreApplication::translate("ProfileSummary", "%1 %2")
                      .arg(QCoreApplication::translate("ProfileSummary", "Raft:"), onOff(jsonBool(profile, {"doRaft"}))));
    support->setText(QCoreApplication::translate("ProfileSummary", "%1 %2")
                         .arg(QCoreApplication::translate("ProfileSummary", "Support:"),
                              onOff(jsonBool(profile, {"doSupport"}))));
}
