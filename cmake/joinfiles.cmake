# cmake -DINPUTS=a;b;... -DOUTPUT=file -P joinfiles.cmake: writes the inputs one after the other.
file(WRITE ${OUTPUT} "")
foreach(input ${INPUTS})
  file(READ ${input} text)
  file(APPEND ${OUTPUT} "${text}\n")
endforeach()
