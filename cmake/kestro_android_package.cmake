# kestro-player.aar, the Android library package: the Java door's classes, the manifest, the
# consumer keep rules, the module's packaged clips as assets and the jni/arm64-v8a/ slot that an
# NDK build of libkestro.so fills (docs/embedding-android.md gives the command).
set(KESTRO_ANDROID_LIBRARY "" CACHE FILEPATH "libkestro.so built for arm64-v8a with the NDK, for the package's jni/arm64-v8a/")
set(KESTRO_AAR ${CMAKE_BINARY_DIR}/kestro-player.aar)
set(_aar_native "")
if(KESTRO_ANDROID_LIBRARY)
  set(_aar_native COMMAND ${CMAKE_COMMAND} -E copy ${KESTRO_ANDROID_LIBRARY} ${CMAKE_BINARY_DIR}/aar/jni/arm64-v8a/libkestro.so)
endif()
set(_aar_stage ${CMAKE_BINARY_DIR}/aar)
file(GLOB _packaged_clips CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/packaged/*)
add_custom_command(OUTPUT ${KESTRO_AAR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_aar_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_aar_stage}/assets/kestro/packaged ${_aar_stage}/jni/arm64-v8a
  COMMAND ${CMAKE_COMMAND} -E copy ${KESTRO_PLAYER_JAR} ${_aar_stage}/classes.jar
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/android/AndroidManifest.xml ${CMAKE_SOURCE_DIR}/android/proguard.txt
          ${_aar_stage}
  COMMAND ${CMAKE_COMMAND} -E touch ${_aar_stage}/R.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${_packaged_clips} ${_aar_stage}/assets/kestro/packaged
  ${_aar_native}
  COMMAND ${CMAKE_COMMAND} -E chdir ${_aar_stage} ${CMAKE_COMMAND} -E tar cf ${KESTRO_AAR} --format=zip
          AndroidManifest.xml classes.jar proguard.txt R.txt assets jni
  DEPENDS ${KESTRO_PLAYER_JAR} ${CMAKE_SOURCE_DIR}/android/AndroidManifest.xml ${CMAKE_SOURCE_DIR}/android/proguard.txt
          ${_packaged_clips} ${KESTRO_ANDROID_LIBRARY})
add_custom_target(kestro_aar ALL DEPENDS ${KESTRO_AAR})
add_dependencies(kestro_aar kestro_player_jar)
