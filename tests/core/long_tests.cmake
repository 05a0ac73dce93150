# The tests that take longest, first in a parallel run (ctest starts the highest cost first),
# so that the short ones fill the other cores beside them rather than leave one long test
# running alone at the end. A cost is about the seconds the test takes in the sanitizer build
# on two cores.
foreach(entry
    "WriteCrashTest.AKilledCorporationDeleteLeavesTheOldOrTheNewState=30"
    "WriteCrashTest.AKilledLargeDocumentCreateLeavesTheOldOrTheNewState=60"
    "WriteCrashTest.AKilledComplianceCompletionLeavesTheOldOrTheNewState=5"
    "WriteAtomicityTest.AFailedCommandLeavesEveryTableAsItWasAndTheRetryWorksOnce=3"
    "ShareRegistryTest.LedgerSavesWaitForAWriteHeldByAnotherProcess=2")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 cost)
  set_tests_properties("${name}" PROPERTIES COST "${cost}")
endforeach()
