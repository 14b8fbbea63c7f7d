# The attitude slots stand apart from the maps library: the journal needs the
# record alone.
add_library(lumo_runtime_attitudes INTERFACE)
target_link_libraries(lumo_runtime_attitudes INTERFACE lumo_options)
