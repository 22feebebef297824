# Precompiled headers for the targets whose sources spend most of their compile time in
# third-party headers (Qt, GoogleTest, CLI11, nlohmann-json, pybind11). KELVANE_PCH=OFF builds
# without them, e.g. to check that every file includes what it uses.
option(KELVANE_PCH "Precompile the third-party headers of the heavy targets" ON)

# The standard headers nearly every file of ours includes.
set(KELVANE_PCH_STD <algorithm> <chrono> <cstdint> <cstring> <functional> <memory> <mutex>
                    <string> <thread> <vector>)

# What the window's code and its tests take from Qt. Only for files that may see Qt's keywords
# (signals, slots, emit) as macros: the command line's code names variables so.
set(KELVANE_PCH_QT_WIDGETS <QApplication> <QComboBox> <QCoreApplication> <QDialog> <QDir>
                           <QElapsedTimer> <QFile> <QImage> <QLabel> <QLineEdit> <QObject>
                           <QPlainTextEdit> <QProgressBar> <QPushButton> <QRegularExpression>
                           <QString> <QStringList> <QThread> <QTimer> <QWidget>)

# kelvane_precompile(TARGET HEADER...): TARGET's sources get HEADERs precompiled.
function(kelvane_precompile target)
  if(KELVANE_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# kelvane_precompile_reuse(TARGET FROM): TARGET uses FROM's precompiled header. Both must be
# compiled with the same flags (same kind of target, same usage requirements): gcc silently
# ignores a header precompiled with other flags (-Winvalid-pch tells).
function(kelvane_precompile_reuse target from)
  if(KELVANE_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
