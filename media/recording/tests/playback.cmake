# Record search, the playback states, the remote record player and the playback control, against
# the play library stand-in loaded by module name from the install folder.
pp_test(PlaybackTest
  SOURCES tests/CPlaybackStatusTest.cpp tests/CRemoteRecordPlayerTest.cpp
          tests/CRemoteFileInforInquiryMgrTest.cpp tests/CRemoteRecordPlaybackCtrlTest.cpp
  LIBS media_recording reelcast_api streamformat platform)
if(TARGET Reelcast)
  add_dependencies(PlaybackTest Reelcast)
endif()
