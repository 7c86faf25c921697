# Read by ctest after the tests are discovered. Tests that run the host or the validator over
# many whole runs took 100-300 s with twice the cores busy (the crash test more), near or past
# the presets' 300 s; their own limit only ends a hang.
set_tests_properties(
  "CrashSafety.KillsMidRunNeverLeaveACorruptImageOrKeyBehind"
  "Validate.SaysWhatTheModuleRefusesAndWhatTheFanLosesWithTheKeyMeant"
  "HostOverlay.HotspotSquaresAreOutlinedWhereTheTouchReportPutsThem"
  "HostRendering.TheTourSnapshotTakenInsideTheDomeShowsTheDomeAndTheShotsAreWritten"
  PROPERTIES TIMEOUT 1200)
