# cmake -DSHIPPED=... -DMODELS=... -DOUTPUT=... -P ReceiverFile.cmake
# Writes the supported-receiver file of the tests: the shipped file with the
# simulator's models added at the end of its model list.
file(READ "${SHIPPED}" strShipped)
file(READ "${MODELS}" strModels)
string(FIND "${strShipped}" "</GarminProtocols>" nEnd)
if(nEnd LESS 0)
  message(FATAL_ERROR "${SHIPPED} has no </GarminProtocols>")
endif()
string(SUBSTRING "${strShipped}" 0 ${nEnd} strHead)
string(SUBSTRING "${strShipped}" ${nEnd} -1 strTail)
file(WRITE "${OUTPUT}.part" "${strHead}${strModels}${strTail}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
