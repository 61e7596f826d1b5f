/*
 * Runs the real repair program found under the tree's tools/meshfix through MeshFixDialog, on a
 * binary STL cube that lacks one of its twelve facets. A 10 ms poll waits until the program stops,
 * capped near 1000 ticks. It then copies the dialog's log and clicks OK. The test expects the
 * dialog to be accepted, the auto-load flag set, a log that reports added facets and ends with
 * Finish, and an output of twelve facets.
 */
#include "MeshFixDialog.h"
#include "TempAppTree.h"

#include <QDataStream>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A 20 mm cube without its last facet, binary, with real normals.
QByteArray cubeMissingOneFacet()
{
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    const int tri[12][3][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}},
        {{0, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {1, 0, 1}, {0, 0, 1}},
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}}, {{0, 1, 0}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 1}, {1, 0, 1}},
    };
    // Binary STL layout: an 80-byte header, here spaces, then a 4-byte facet count. Each facet is
    // 12 floats and a 2-byte attribute, which is 50 bytes.
    QByteArray bytes(80, ' ');
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(11);
    for (int f = 0; f < 11; ++f) {
        // Facets come in pairs per cube face, so f / 2 picks the face normal; facet 11 is never
        // written.
        out << n[f / 2][0] << n[f / 2][1] << n[f / 2][2];
        for (const auto& v : tri[f])
            out << float(v[0] * 20) << float(v[1] * 20) << float(v[2] * 20);
        out << quint16(0);
    }
    return bytes;
}

} // namespace

TEST(MeshFixDialogAdmesh, RealRepairEnablesOk)
{
    TempAppTree tree({"tools/meshfix"});
    QTemporaryDir work;
    const QString input = work.filePath("Tolvex_1.stl");
    const QString output = work.filePath("cube fixed.stl");
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cubeMissingOneFacet());
    file.close();

    bool flag = false;
    MeshFixDialog dialog;
    dialog.setInputPath(input);
    dialog.setOutputPath(output);
    dialog.setAutoLoadResult(&flag);
    QString log;
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Keeps waiting while the dialog is not yet shown or the program still runs, unless 1000
        // ticks of about 10 ms have passed.
        if (!dialog.isVisible() || (dialog.programState() != QProcess::NotRunning && ++ticks < 1000))
            return;
        poll.stop();
        log = dialog.findChild<QTextEdit*>("meshFixOutput")->toPlainText();
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    poll.start(10);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted) << log.toStdString();
    EXPECT_TRUE(flag);
    EXPECT_TRUE(log.contains("Facets added")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Finish")) << log.toStdString();
    // 84 + 50 × 12 = 684 bytes, so the result holds twelve facets: the missing one was added.
    EXPECT_EQ(QFileInfo(output).size(), 84 + 50 * 12);
}
