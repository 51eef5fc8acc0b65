#!/bin/sh
# The road's fidelity test over many generated pictures (the test run in CI
# takes a handful): road_fidelity.sh BUILD_DIR [SEEDS]
# Each seed's picture goes through ConvertPictureToGerber, gerbv draws the
# file on the picture's pixel grid, and the drawing is compared with the
# thresholded picture (Apps/Lumitra/tests/RoadFidelityTest.cpp).
set -eu
build=${1:?usage: road_fidelity.sh BUILD_DIR [SEEDS]}
seeds=${2:-300}
# No per-test time limit: a thousand seeds take minutes.
LUMITRA_FIDELITY_SEEDS=$seeds LUMITRA_TEST_SECONDS=0 QT_QPA_PLATFORM=offscreen \
  exec "$build/Apps/Lumitra/Lumitra_tests" --gtest_filter='RoadFidelity.GeneratedArtworkOfEveryKind'
