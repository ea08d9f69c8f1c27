# Local recording and snapshots: the record writers, local recording, serial and single snapshots.
# The writers and controls against the play library stand-in, loaded by module name.
pp_test(RecordingWritersTest
  SOURCES tests/RecordWritersTest.cpp
  LIBS media_recording reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(RecordingWritersTest Reelcast)
endif()
# Local recording of a live window through the player manager and the live view.
pp_test(LocalRecordingTest
  SOURCES tests/LocalRecordingTest.cpp
  LIBS media_recording reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(LocalRecordingTest Reelcast)
endif()
# Serial and single snapshots of a playing port.
pp_test(SnapshotTest
  SOURCES tests/SnapshotTest.cpp
  LIBS media_recording reelcast_api streamformat)
if(TARGET Reelcast)
  add_dependencies(SnapshotTest Reelcast)
endif()
# The watermark check of pictures and recordings, with the play library's checking build.
pp_test(WatermarkTest
  SOURCES tests/CWatermarkTest.cpp
  LIBS media_recording reelcast_api streamformat)
if(TARGET Reelguard)
  add_dependencies(WatermarkTest Reelcast Reelguard)
endif()
# Video file conversion with the stream parser and the play library stand-ins.
pp_test(VideoFileConversionTest
  SOURCES tests/CVideoFileTransManagerTest.cpp
  LIBS media_recording reelcast_api framesift_api streamformat)
if(TARGET Framesift)
  add_dependencies(VideoFileConversionTest Reelcast Framesift)
endif()
