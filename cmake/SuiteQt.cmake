# What our Qt targets share once Qt is found.

# moc stumbles over <compare> when it is the first standard header it meets; targets that hit
# this have moc read Qt's global header first (AUTOMOC_MOC_OPTIONS "--include;${SUITE_QT_GLOBAL_HEADER}").
# It is named by its full path: moc writes the name as given into the dependency file, and a
# relative one names a file that never exists, so the target's moc, and everything linking it,
# would run again at every build.
get_target_property(_suite_qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
find_file(SUITE_QT_GLOBAL_HEADER QtCore/qglobal.h PATHS ${_suite_qt_core_includes} NO_DEFAULT_PATH REQUIRED)
