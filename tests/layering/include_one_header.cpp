// Compiled only by the layering tests: includes the one header named by
// CRC16CALC_HEADER with the include path a layer's library gives.
#include CRC16CALC_HEADER
