# Prefloom: `defaults` start-up beside /bin/true, and opening Window1 beside ten /bin/true
# runs. Needs the GUI build (include inside if(SUITE_WITH_GUI)).
suite_benchmark(prefloom_benchmark
  SOURCES PrefloomBench.cpp
  LIBS prefloom_app)
add_dependencies(prefloom_benchmark platform_defaults_tool prefloom_resources)
