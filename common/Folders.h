#pragma once

#include <QString>

// Folders of the installed application. Each is absolute, cleaned, uses forward
// slashes and ends in exactly one "/". All but appDirPath and userDataDirPath derive
// from those two and write their result to the debug log.

QString appDirPath();
// Replaces the application folder (tests build their own trees); "" restores it.
void setAppDirPathForTesting(const QString& path);

// The home folder + "/AppData/Local/Tolvex/", literally.
QString userDataDirPath();
void setUserDataDirPathForTesting(const QString& path);

QString mediaDirPath();           // <app>/media/
QString examplesDirPath();        // <app>/examples/
QString helpDirPath();            // <app>/media/help/<locale name>/
QString machineDirPath();         // <app>/machine/
QString gpxTemplateDirPath();     // <app>/tools/gpx/ConfigsTemplate/
QString gpxDirPath();             // <app>/tools/gpx/Win_32/
QString mixToolDirPath();         // <app>/tools/mix_tools/Win7_32/
QString meshFixDirPath();         // <app>/tools/meshfix/Win7_32/
QString slicerDirPath();          // <app>/tools/slicer/
QString slicerProgramDirPath();   // <app>/tools/slicer/zazirizaza/Win7_32/
QString slicerConfigDirPath();    // <app>/tools/slicer/zazirizaza/Configs/
QString slic3rDirPath();          // <app>/tools/slicer/slic3r/
QString slic3rProgramDirPath();   // <app>/tools/slicer/slic3r/Windows/Slic3r/
QString profilesDirPath();        // userDataDirPath() + "Profiles/"
