# The songs and favourite songs screens.
list(APPEND SORVEL_LIBRARY_SOURCES
  SongsScreenModel.h SongsScreenModel.cpp
)
list(APPEND SORVEL_LIBRARY_QML
  SongsScreen.qml
)
