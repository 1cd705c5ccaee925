// Settings blocks of the docking layer: clustering (cs), assembly normals
// (ms) and the harmonic shape display (ys).
//
// The records are the application's settings, declared here because the
// docking layer is the lowest that reads them: the clustering step is handed
// the fields of cs; the assembly normals read ms and the shape order of ys
// directly. Each block holds its start values from the beginning;
// vok_docking_settings_init puts them back (the application's start-up), and
// the application's commands change single fields. Lengths are Angstrom,
// angles radians.
#pragma once

// Clustering of the solutions of a job.
struct cluster_params {
  int max_clusters;           // most clusters reported; 500
  int cluster_window;         // solutions, in energy order, one cluster head covers; 200
  int sort_mode;              // 1 display order by cluster, 0 by energy; 1
  int cluster_mode;           // with sort_mode 1: 1 show one solution per cluster; 1
  int cluster_bumps;          // more bumps than this are clustered last; 0
  double cluster_threshold;   // RMS below which a solution joins a cluster; 3.0
};

// Surface normals of the receptor used as start orientations of assembly
// docking.
struct macro_settings {
  int macro_normal_display;   // draw the normals; 0
  int macro_sphere_display;   // and a sphere at each; 0
  int macro_auto_coverage;    // 1 thin by total overlap, 0 thin to macro_min_coverage; 1
  int macro_min_coverage;     // normals kept in count mode, then the count made; 25
  double macro_sphere_radius;       // 15.0
  double macro_weighting;           // overlap volume (1) against contact count (0); 1.0
  double macro_docking_separation;  // length of a normal; 25.0
};

// The harmonic shape display. The mesh counts are those of the current
// sphere mesh, kept equal to it by the mesh set-up (0 before it).
struct harmonic_settings {
  int mesh_poles, mesh_nodes, mesh_edges;
  int harmonic_display;       // 0
  int harmonic_order[2];      // shape order 12, and 0
  int spare;                  // 0
  int harmonic_property;      // colour order 25
  double harmonic_angle[3];   // alpha, beta, gamma turning the expansions; 0
};

extern cluster_params cs;
extern macro_settings ms;
extern harmonic_settings ys;

// Puts cs, ms and ys back to their start values.
void vok_docking_settings_init(void);
